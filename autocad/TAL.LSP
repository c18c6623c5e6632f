;;; TAL.LSP: the AutoCAD side of TALVEX. Loading it (the TAL command of ACAD.LSP does)
;;; writes the current values of the system variables TALVEX edits to talvex.dat in
;;; AutoCAD's current directory, runs TALVEX, and then loads the update script $$$.lsp
;;; that TALVEX leaves there when the user ends with END.
;;;
;;; talvex.dat holds one value a line, in the order of tal-variables, as prin1 prints it:
;;; whole numbers as digits, reals as decimal numbers, points as lists such as
;;; (1.0 2.0 0.0), texts in double quotes. angbase and snapang, which AutoCAD holds in
;;; radians, are written in degrees.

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
        (if (member name tal-angles)
          (setq value (* value (/ 180.0 pi))))
        (prin1 value file)
        (write-line "" file))
      (close file)
      T)))

(defun tal-run ()
  (if (tal-write-values)
    (progn
      ;; A script left from an earlier run must not be taken for this run's: after QUIT
      ;; TALVEX writes none.
      (if (findfile "$$$.lsp")
        (command "shell" "del $$$.lsp"))
      (command "TALVEX")
      (if (findfile "$$$.lsp")
        (load "$$$.lsp")))
    (prompt "\nTAL: cannot write talvex.dat in the current directory."))
  (prin1))

(tal-run)
