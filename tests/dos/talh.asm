; TALH.COM: AutoCAD's file steps of the TALH round trip, for the DOSBox test, made through
; DOS's own file calls (INT 21h) as AutoLISP makes them. For each round r of the count
; given on the command line (1 to 9):
;   wait until FLAG.TXT holds 2r-1 bytes (the host is ready),
;   write TALVEX.DAT (a copy of VALUES.TXT, CR LF lines) and then the placeholder $$$.LSP
;   (a copy of PLACE.TXT), as TALH does,
;   wait until FLAG.TXT holds 2r bytes (TALVEX has ended on the host),
;   find $$$.LSP, open and read it, and leave what was read in LOGr.TXT (written as
;   LOGr.TMP, then renamed, so that the host never reads half a log), or a line saying what
;   failed; then delete $$$.LSP, as the script deletes itself.
; Then, as a control, once FLAG.TXT holds 2n+1 bytes, the same for HOSTNEW.TXT into
; LOG0.TXT: a file the host has made after DOS last changed the folder, under a name DOS
; has never seen, which the emulator does not show.
; FLAG.TXT is made by the host before DOS starts, so that DOS knows its name; the host
; only appends to it. A wait gives up after about a minute, and the log says so.
;
; nasm -f bin talh.asm -o TALH.COM
        org 100h

        mov si, 81h                     ; the command tail: blanks, then one digit
.blank: lodsb
        cmp al, ' '
        je .blank
        sub al, '0'
        cmp al, 9
        ja failed
        mov [rounds], al

round:  mov al, [round_no]
        cmp al, [rounds]
        jae quit
        inc al
        mov [round_no], al
        mov [log_name + 3], al
        add byte [log_name + 3], '0'
        mov [tmp_name + 3], al
        add byte [tmp_name + 3], '0'

        xor ah, ah                      ; 2r-1: the host is ready for this round
        shl ax, 1
        dec ax
        call wait_flag
        jc timed_out

        mov dx, values_name             ; TALVEX.DAT, then the placeholder
        mov di, dat_name
        call copy_file
        jc failed
        mov dx, place_name
        mov di, lsp_name
        call copy_file
        jc failed

        mov al, [round_no]              ; 2r: TALVEX has ended
        xor ah, ah
        shl ax, 1
        call wait_flag
        jc timed_out

        mov dx, lsp_name
        call log_file
        jc failed
        mov ah, 41h
        mov dx, lsp_name
        int 21h
        jmp round

timed_out:
        mov si, no_flag
        call say
failed: mov ax, 4C01h
        int 21h
quit:   mov al, [rounds]            ; 2n+1: the host has made HOSTNEW.TXT
        xor ah, ah
        shl ax, 1
        inc ax
        call wait_flag
        jc timed_out
        mov byte [log_name + 3], '0' ; the control: a name only the host has made
        mov byte [tmp_name + 3], '0'
        mov dx, host_name
        call log_file
        jc failed
        mov ax, 4C00h
        int 21h

; The file named at dx found, opened and read as the log, or a line saying which of these
; failed; carry when the log cannot be written.
log_file:
        push dx
        mov ah, 1Ah                     ; find-first's DTA
        mov dx, dta
        int 21h
        pop dx
        push dx
        mov ah, 4Eh
        xor cx, cx
        int 21h
        pop dx
        mov si, not_found
        jc say
        mov ax, 3D00h
        int 21h
        mov si, not_opened
        jc say
        call read_all
        mov si, not_read
        jc say
        jmp write_log

; The file open as ax read into buffer and closed: cx bytes; carry when the read failed.
read_all:
        mov bx, ax
        mov ah, 3Fh
        mov cx, buffer_size
        mov dx, buffer
        int 21h
        pushf
        push ax
        mov ah, 3Eh
        int 21h
        pop cx
        popf
        ret

; The zero-ended text at si as the log.
say:    mov di, buffer
        xor cx, cx
.next:  lodsb
        or al, al
        jz .done
        stosb
        inc cx
        jmp .next
.done:  ; fall through
; cx bytes of buffer into LOGr.TMP, renamed LOGr.TXT; carry on failure.
write_log:
        push cx
        mov ah, 3Ch
        xor cx, cx
        mov dx, tmp_name
        int 21h
        pop cx
        jc .ret
        mov bx, ax
        mov ah, 40h
        mov dx, buffer
        int 21h
        mov ah, 3Eh
        int 21h
        mov ah, 56h
        mov dx, tmp_name
        push ds
        pop es
        mov di, log_name
        int 21h
.ret:   ret

; The file named at dx copied to the one named at di; carry on failure.
copy_file:
        push di
        mov ax, 3D00h
        int 21h
        pop di
        jc .ret
        call read_all
        jc .ret
        mov si, cx
        mov ah, 3Ch
        xor cx, cx
        mov dx, di
        int 21h
        jc .ret
        mov bx, ax
        mov ah, 40h
        mov cx, si
        mov dx, buffer
        int 21h
        pushf
        mov ah, 3Eh
        int 21h
        popf
.ret:   ret

; Waits until FLAG.TXT holds at least ax bytes: no carry; carry after about a minute.
wait_flag:
        mov [wanted], ax
        mov word [ticks_left], 1100     ; 18.2 ticks a second
.look:  mov ax, 3D00h
        mov dx, flag_name
        int 21h
        jc .tick
        mov bx, ax
        mov ax, 4202h                   ; its size: the offset of its end
        xor cx, cx
        xor dx, dx
        int 21h
        push ax
        mov ah, 3Eh
        int 21h
        pop ax
        cmp ax, [wanted]
        jae .ready
.tick:  xor ah, ah                      ; until the BIOS tick count moves on
        int 1Ah
        mov [tick], dx
.same:  xor ah, ah
        int 1Ah
        cmp dx, [tick]
        je .same
        dec word [ticks_left]
        jnz .look
        stc
        ret
.ready: clc
        ret

values_name db 'VALUES.TXT', 0
place_name  db 'PLACE.TXT', 0
dat_name    db 'TALVEX.DAT', 0
lsp_name    db '$$$.LSP', 0
flag_name   db 'FLAG.TXT', 0
log_name    db 'LOG?.TXT', 0
tmp_name    db 'LOG?.TMP', 0
host_name   db 'HOSTNEW.TXT', 0
not_found   db 'find-first: not found', 13, 10, 0
not_opened  db 'open: failed', 13, 10, 0
not_read    db 'read: failed', 13, 10, 0
no_flag     db 'FLAG.TXT did not grow within a minute', 13, 10, 0
rounds      db 0
round_no    db 0
wanted      dw 0
tick        dw 0
ticks_left  dw 0
dta         times 43 db 0
buffer_size equ 8192
buffer:
