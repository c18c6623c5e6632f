;;;; A small stand-in for AutoCAD's AutoLISP under SBCL: enough of it to run the update
;;;; script $$$.lsp and the loader TAL.LSP and to see what they ask of AutoCAD.
;;;;
;;;;   sbcl --script autolisp.lisp [--refuse NAME]... [--drawing FILE] [--support FOLDER]...
;;;;        [--external NAME=SHELL-COMMAND]... [--load FILE]...
;;;;
;;;; --refuse makes setvar refuse that variable, as AutoCAD refuses a value it does not
;;;; take; --drawing gives the variables' values, a file of ("name" value) lists, and
;;;; getvar of a name it lacks gives nil, as AutoCAD's does for a variable it does not have;
;;;; --support adds a folder to AutoCAD's library path, which findfile and load search
;;;; after the current directory (open does not); an external command (an ACAD.PGP entry)
;;;; runs the shell command in the current folder; --load loads a file at the top level. Every call that reaches AutoCAD is printed on
;;;; one line of standard output, values as prin1 prints them:
;;;;   setvar NAME VALUE | refused NAME VALUE | command ARG... | graphscr | prompt TEXT |
;;;;   getstring PROMPT | print TEXT | error MESSAGE
;;;; getstring then waits for a line on standard input.
;;;;
;;;; What makes it AutoLISP rather than Common Lisp:
;;;; - Symbols are read upper-cased, as AutoLISP ignores case: EL and el are one symbol.
;;;;   A colon is part of a symbol's name, as in C:TALH.
;;;; - Strings use AutoLISP's escapes: \\ \" \e \n \r \t and \nnn (octal).
;;;; - defun takes "(arguments / locals)" and also makes the function the value of its
;;;;   name, since AutoLISP has one value per symbol: (setq oe *error*) keeps a handler.
;;;; - An error goes back to the top level, unwinding everything, and then calls the
;;;;   function that is the value of *error* with the message; an error inside that
;;;;   handler is handled the same way.
;;;; - = compares numbers and strings, member uses equal, reals read as doubles.
;;;; Not modelled: "1." reads as the integer 1 (AutoLISP: the real 1.0); an unbound
;;;; symbol is an error (AutoLISP: nil); integer division truncates in AutoLISP only.

(defpackage :autolisp
  (:use :common-lisp)
  (:shadow #:defun #:load #:open #:close #:prin1 #:princ #:write-line #:member #:=))
(in-package :autolisp)

(setf sb-ext:*evaluator-mode* :interpret)

(defvar *error* nil "AutoLISP's error handler: nil or a function of the message.")
(defvar *refused* '() "Names of the variables setvar refuses.")
(defvar *drawing* (make-hash-table :test #'equal) "The variables' values, by name.")
(defvar *external-commands* '() "(name . shell command) of the ACAD.PGP entries.")
(defvar *support-folders* '() "The library path's folders after the current directory.")
(defvar *handled-errors* 0)

;;; --- Reading AutoLISP ------------------------------------------------------------

(cl:defun read-string-escape (stream)
  (let ((c (read-char stream t nil t)))
    (case c
      (#\n #\Newline)
      (#\r #\Return)
      (#\t #\Tab)
      (#\e (code-char 27))
      (t (if (digit-char-p c 8)
             (code-char (parse-integer
                         (coerce (list c (read-char stream t nil t) (read-char stream t nil t))
                                 'string)
                         :radix 8))
             c)))))

(cl:defun read-autolisp-string (stream opening-quote)
  (declare (ignore opening-quote))
  (with-output-to-string (text)
    (loop for c = (read-char stream t nil t)
          until (char= c #\")
          do (write-char (if (char= c #\\) (read-string-escape stream) c) text))))

(defparameter *autolisp-readtable*
  (let ((table (copy-readtable nil)))
    (set-macro-character #\" #'read-autolisp-string nil table)
    table))

(cl:defun colons-escaped (text)
  "The text with every colon outside strings and comments escaped: AutoLISP has no
packages, and C:TALH is one symbol."
  (with-output-to-string (out)
    (let ((in-string nil) (in-comment nil) (escaped nil))
      (loop for c across text
            do (cond (in-comment (when (char= c #\Newline) (setf in-comment nil)))
                     (in-string (cond (escaped (setf escaped nil))
                                      ((char= c #\\) (setf escaped t))
                                      ((char= c #\") (setf in-string nil))))
                     ((char= c #\") (setf in-string t))
                     ((char= c #\;) (setf in-comment t))
                     ((char= c #\:) (write-char #\\ out)))
               (write-char c out)))))

(cl:defun read-forms (file)
  "Every form of an AutoLISP file, read as AutoLISP reads them."
  (let ((text (with-open-file (in file :external-format :latin-1)
                (let ((s (make-string (file-length in))))
                  (subseq s 0 (read-sequence s in))))))
    (with-input-from-string (in (colons-escaped text))
      (let ((*readtable* *autolisp-readtable*)
            (*package* (find-package :autolisp))
            (*read-default-float-format* 'double-float))
        (loop for form = (read in nil in)
              until (eq form in)
              collect form)))))

;;; --- Printing as prin1 does ------------------------------------------------------

(cl:defun string-text (s)
  (with-output-to-string (out)
    (write-char #\" out)
    (loop for c across s
          for code = (char-code c)
          do (case c
               (#\\ (write-string "\\\\" out))
               (#\" (write-string "\\\"" out))
               (#\Newline (write-string "\\n" out))
               (#\Return (write-string "\\r" out))
               (#\Tab (write-string "\\t" out))
               (t (cond ((cl:= code 27) (write-string "\\e" out))
                        ((or (< code 32) (cl:= code 127)) (format out "\\~3,'0O" code))
                        (t (write-char c out))))))
    (write-char #\" out)))

(cl:defun real-text (x)
  "Six significant digits, like C's %g, and always a decimal point."
  (if (zerop x)
      "0.0"
      (let* ((exact (abs (rational x)))
             (e (floor (log (abs x) 10)))
             (m 0))
        (flet ((digits () (setf m (round (* exact (expt 10 (- 5 e)))))))
          (digits)
          (loop while (>= m 1000000) do (incf e) (digits))
          (loop while (< m 100000) do (decf e) (digits)))
        (let* ((d (format nil "~D" m))
               (sign (if (minusp x) "-" "")))
          (flet ((trim (fraction) (let ((s (string-right-trim "0" fraction)))
                                    (if (string= s "") "0" s))))
            (cond ((<= -4 e -1)
                   (format nil "~A0.~A~A" sign (make-string (- -1 e) :initial-element #\0)
                           (trim d)))
                  ((<= 0 e 5)
                   (format nil "~A~A.~A" sign (subseq d 0 (1+ e)) (trim (subseq d (1+ e)))))
                  (t (format nil "~A~A.~Ae~A~2,'0D" sign (subseq d 0 1) (trim (subseq d 1))
                             (if (minusp e) "-" "+") (abs e)))))))))

(cl:defun lisp-text (x)
  (typecase x
    (null "nil")
    (string (string-text x))
    (integer (format nil "~D" x))
    (real (real-text x))
    (cons (format nil "(~{~A~^ ~})" (mapcar #'lisp-text x)))
    (function "<Subr>")
    (t (string-upcase (princ-to-string x)))))

(cl:defun report (kind &rest parts)
  (format t "~A~{ ~A~}~%" kind parts)
  (finish-output))

(cl:defun dos-text (s)
  "A text as a DOS text file holds it: each line end CR LF."
  (with-output-to-string (out)
    (loop for c across s
          do (if (char= c #\Newline) (write-string (coerce '(#\Return #\Newline) 'string) out)
                 (write-char c out)))))

;;; --- The top level and the error handler -----------------------------------------

(cl:defun call-error-handler (condition)
  (let ((message (substitute #\Space #\Newline (princ-to-string condition))))
    (report "error" message)
    (when (> (incf *handled-errors*) 1000)
      (report "error" "too many errors")
      (sb-ext:exit :code 3 :abort t))
    (let ((handler (symbol-value '*error*)))
      (when (functionp handler)
        (handler-case (funcall handler message)
          (serious-condition (again) (call-error-handler again)))))))

(cl:defun top-level (form)
  "Evaluates form as AutoCAD does what is typed at its command prompt."
  (handler-bind ((warning #'muffle-warning))
    (handler-case (eval form)
      (serious-condition (condition) (call-error-handler condition)))))

;;; --- AutoLISP's own forms and functions ------------------------------------------

(defmacro defun (name parameters &body body)
  (let* ((slash (position '/ parameters))
         (arguments (if slash (subseq parameters 0 slash) parameters))
         (locals (if slash (subseq parameters (1+ slash)) '())))
    `(progn
       (cl:defun ,name ,arguments (let ,locals ,@body))
       (setf (symbol-value ',name) (function ,name))
       ',name)))

(defmacro foreach (variable list &body body)
  (let ((result (gensym)))
    `(let ((,result nil))
       (dolist (,variable ,list ,result)
         (setq ,result (progn ,@body))))))

(cl:defun = (first &rest others)
  (every (lambda (other)
           (if (and (numberp first) (numberp other)) (cl:= first other) (equal first other)))
         others))

(cl:defun member (item list) (cl:member item list :test #'equal))

(cl:defun strcat (&rest strings) (apply #'concatenate 'string strings))

(cl:defun prin1 (&optional (x nil given) file)
  (when given
    (if file (write-string (lisp-text x) file) (report "print" (lisp-text x))))
  x)

(cl:defun princ (&optional (x nil given) file)
  (when given
    (let ((text (if (stringp x) x (lisp-text x))))
      (if file (write-string (dos-text text) file) (report "print" (string-text text)))))
  x)

(cl:defun write-line (string &optional file)
  (if file
      (write-string (dos-text (format nil "~A~%" string)) file)
      (report "print" (string-text string)))
  string)

(cl:defun open (name mode)
  (ignore-errors
   (cond ((string= mode "r") (cl:open name :external-format :latin-1))
         ((string= mode "w") (cl:open name :direction :output :if-exists :supersede
                                           :external-format :latin-1))
         ((string= mode "a") (cl:open name :direction :output :if-exists :append
                                           :if-does-not-exist :create
                                           :external-format :latin-1)))))

(cl:defun close (file) (cl:close file) nil)

(cl:defun findfile (name)
  "The file's full name in the first folder of the library path that holds it, or nil."
  (let ((found (some (lambda (folder) (probe-file (merge-pathnames name folder)))
                     (cons (truename ".") *support-folders*))))
    (and found (namestring found))))

(cl:defun load (name)
  (let* ((file (if (pathname-type name) name (concatenate 'string name ".lsp")))
         (found (findfile file))
         (result nil))
    (unless found (error "LOAD failed: ~A" file))
    (dolist (form (read-forms found) result)
      (setq result (eval form)))))

;;; --- AutoCAD ---------------------------------------------------------------------

(cl:defun setvar (name value)
  (let ((key (string-downcase name)))
    (when (cl:member key *refused* :test #'string=)
      (report "refused" key (lisp-text value))
      (error "AutoCAD rejected function"))
    (unless (or (numberp value) (stringp value) (and (consp value) (every #'numberp value)))
      (error "bad argument type"))
    (report "setvar" key (lisp-text value))
    (setf (gethash key *drawing*) value)))

(cl:defun getvar (name) (values (gethash (string-downcase name) *drawing*)))

(cl:defun graphscr () (report "graphscr") nil)

(cl:defun prompt (text) (report "prompt" (lisp-text text)) nil)

(cl:defun getstring (&rest arguments)
  "Waits for a line on standard input, the user's answer; the end of the input is the
user's cancel."
  (report "getstring" (lisp-text (find-if #'stringp arguments)))
  (let ((line (read-line *standard-input* nil nil)))
    (unless line (error "Function cancelled"))
    (string-right-trim '(#\Return) line)))

(cl:defun command (&rest arguments)
  (apply #'report "command" (mapcar #'lisp-text arguments))
  (let* ((name (and arguments (stringp (first arguments)) (first arguments)))
         (external (and name (assoc name *external-commands* :test #'string-equal))))
    (cond (external
           (sb-ext:run-program "/bin/sh" (list "-c" (cdr external)) :output nil))
          ((and name (string-equal name "shell") (stringp (second arguments))
                (string-equal "del " (second arguments) :end2 (min 4 (length (second arguments)))))
           (let ((file (probe-file (subseq (second arguments) 4))))
             (when file (delete-file file))))))
  nil)

;;; --- Running it --------------------------------------------------------------------

(cl:defun read-drawing (file)
  (dolist (entry (read-forms file))
    (setf (gethash (string-downcase (first entry)) *drawing*) (second entry))))

(cl:defun main (arguments)
  (loop while arguments
        do (let ((option (pop arguments))
                 (value (pop arguments)))
             (cond ((string= option "--refuse") (push (string-downcase value) *refused*))
                   ((string= option "--drawing") (read-drawing value))
                   ((string= option "--support")
                    (setf *support-folders*
                          (append *support-folders*
                                  (list (truename (concatenate 'string (string-right-trim "/" value) "/"))))))
                   ((string= option "--external")
                    (let ((equals (position #\= value)))
                      (push (cons (subseq value 0 equals) (subseq value (1+ equals)))
                            *external-commands*)))
                   ((string= option "--load") (top-level `(load ,value)))
                   (t (format *error-output* "autolisp.lisp: unknown option ~A~%" option)
                      (sb-ext:exit :code 2))))))

(main (rest sb-ext:*posix-argv*))
