;;; TAL.LSP: the AutoCAD side of TALVEX. Loading it (the TAL command of ACAD.LSP does)
;;; writes the current values of the system variables TALVEX edits to talvex.dat in
;;; AutoCAD's current directory, runs TALVEX, and then loads the update script $$$.lsp
;;; that TALVEX leaves there when the user ends with END. Where AutoCAD cannot start
;;; TALVEX (in a PC emulator), the command TALH that it defines does the same round trip
;;; with the user starting TALVEX on the host.
;;;
;;; talvex.dat holds one value a line, in the order of tal-variables, as prin1 prints it:
;;; whole numbers as digits, reals as decimal numbers, points as lists such as
;;; (1.0 2.0 0.0), texts in double quotes, and nil for a variable this AutoCAD does not
;;; have. angbase and snapang, which AutoCAD holds in radians, are written in degrees.

(setq tal-variables '(
  "aflags" "angbase" "angdir" "aperture" "attdia" "attmode" "attreq" "aunits" "auprec"
  "axismode" "axisunit" "blipmode" "chamfera" "chamferb" "cmdecho" "coords" "cvport"
  "dimalt" "dimaltd" "dimaltf" "dimapost" "dimaso" "dimasz" "dimblk" "dimblk1"
  "dimblk2" "dimcen" "dimclrd" "dimclre" "dimclrt" "dimdle" "dimdli" "dimexe" "dimexo"
  "dimgap" "dimlfac" "dimlim" "dimpost" "dimrnd" "dimsah" "dimscale" "dimse1" "dimse2"
  "dimsho" "dimsoxd" "dimstyle" "dimtad" "dimtfac" "dimtih" "dimtix" "dimtm" "dimtofl"
  "dimtoh" "dimtol" "dimtp" "dimtsz" "dimtvp" "dimtxt" "dimzin" "dragmode" "dragp1"
  "dragp2" "elevation" "expert" "filedia" "filletrad" "fillmode" "gridmode" "gridunit"
  "highlight" "insbase" "lastpoint" "limcheck" "limmax" "limmin" "ltscale" "lunits"
  "luprec" "maxactvp" "maxsort" "menuecho" "mirrtext" "orthomode" "osmode" "pdmode"
  "pdsize" "pickbox" "qtextmode" "regenmode" "shadedge" "shadedif" "sketchinc" "skpoly"
  "snapang" "snapbase" "snapisopair" "snapmode" "snapstyl" "snapunit" "splframe"
  "splinesegs" "splinetype" "surftab1" "surftab2" "surftype" "surfu" "surfv" "texteval"
  "textsize" "thickness" "tilemode" "tracewid" "ucsfollow" "ucsicon"))

(setq tal-angles '("angbase" "snapang"))

;; T once talvex.dat is written; nil when it cannot be created.
(defun tal-write-values (/ file value)
  (setq file (open "talvex.dat" "w"))
  (if file
    (progn
      (foreach name tal-variables
        (setq value (getvar name))
        (if (and value (member name tal-angles))
          (setq value (* value (/ 180.0 pi))))
        (prin1 value file)
        (write-line "" file))
      (close file)
      T)))

;; command: TAL or TALH; name: the file that could not be written.
(defun tal-cannot-write (command name)
  (prompt (strcat "\n" command ": cannot write " name " in the current directory.")))

;; T when $$$.lsp is in the current directory, where TALVEX writes it. findfile would also
;; find one in AutoCAD's support folders, such as a script a failed SHELL left there.
(defun tal-script-here (/ file)
  (if (setq file (open "$$$.lsp" "r"))
    (progn (close file) T)))

;; A script left from an earlier run must not be taken for this run's: after QUIT TALVEX
;; writes none.
(defun tal-remove-script ()
  (if (tal-script-here)
    (command "shell" "del $$$.lsp")))

(defun tal-run ()
  (if (tal-write-values)
    (progn
      (tal-remove-script)
      (command "TALVEX")
      (if (tal-script-here)
        (load "$$$.lsp")))
    (tal-cannot-write "TAL" "talvex.dat"))
  (prin1))

;; TALH's own $$$.lsp, which TALVEX replaces on END: it says so and deletes itself, as
;; TALVEX's script does. A PC emulator shows DOS the new contents of a file DOS made, but
;; not a file the host makes under a name DOS has not seen until the folder is rescanned,
;; which cannot be done while AutoCAD runs; so the name is made here, from DOS.
(setq tal-placeholder '(
  "(command \"shell\" \"del $$$.lsp\")"
  "(prompt \"\\nTALH: TALVEX saved no changes.\")"
  "(prin1)"))

;; T once the placeholder is written; nil when it cannot be created.
(defun tal-write-placeholder (/ file)
  (setq file (open "$$$.lsp" "w"))
  (if file
    (progn
      (foreach line tal-placeholder (write-line line file))
      (close file)
      T)))

;; TALH: for AutoCAD in a PC emulator, which cannot start TALVEX on the host. AutoCAD's
;; current directory is a folder of the host mounted as a drive; the user runs TALVEX in
;; it on the host while AutoCAD waits (talvex --watch does so by itself once the
;; placeholder is there), and presses Return here once TALVEX has ended. The script loaded
;; then is TALVEX's after END, the placeholder after QUIT or when TALVEX never ran.
(defun C:TALH ()
  (cond ((not (tal-write-values)) (tal-cannot-write "TALH" "talvex.dat"))
        ((not (tal-write-placeholder)) (tal-cannot-write "TALH" "$$$.lsp"))
        (T
         (getstring "\nRun talvex in AutoCAD's current directory, then press Return")
         (if (tal-script-here)
           (load "$$$.lsp")
           (prompt "\nTALH: no $$$.lsp in the current directory, so no variable was changed."))))
  (prin1))

;; Loaded by the TAL command, TAL.LSP runs TALVEX at once. Loaded with tal-host set to T
;; (ACAD.LSP in a PC emulator), it only defines TALH.
(if (not (and (boundp 'tal-host) tal-host))
  (tal-run))
