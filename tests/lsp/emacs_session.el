;; Emacs with eglot as the client of korlin-lsp, set up as README.md shows (loaded before this as
;; the user's init.el), in batch: opens board.asm, which holds an error, and starts eglot as M-x
;; eglot does; waits for the diagnostics; asks for the definition of a label that hexdump.asm
;; uses and board.asm defines; opens a .a09 source. Writes what it saw to $OUT, one item a line,
;; and exits with status 0 when every check holds.
(require 'eglot)
(require 'xref)

(defvar korlin-failed nil)
(defun korlin-say (fmt &rest args)
  (write-region (concat (apply #'format fmt args) "\n") nil (getenv "OUT") 'append 'silent))
(defun korlin-check (ok what)
  (unless ok
    (setq korlin-failed t)
    (korlin-say "FAILED: %s" what)))
(defun korlin-diagnostics ()
  "The current buffer's diagnostics, once flymake has some (10 seconds at most): line, first and
last character (from 0), text."
  (let ((deadline (+ (float-time) 10)))
    (while (and (< (float-time) deadline) (null (flymake-diagnostics)))
      (flymake-start)
      (accept-process-output nil 0.05)))
  (mapcar (lambda (d)
            (let ((beg (flymake-diagnostic-beg d)) (end (flymake-diagnostic-end d)))
              (save-excursion
                (goto-char beg)
                (list (line-number-at-pos beg) (- beg (line-beginning-position)) (- end (line-beginning-position))
                      (flymake-diagnostic-text d)))))
          (flymake-diagnostics)))

(let ((dir (file-name-as-directory (getenv "DIR"))))
  (find-file (concat dir "board.asm"))
  (korlin-check (eq major-mode 'asm-mode) "board.asm is in asm-mode")
  (call-interactively #'eglot)
  (let ((server (eglot-current-server)))
    (korlin-check server "eglot started korlin-lsp for board.asm")
    (korlin-check (equal (plist-get (eglot--server-info server) :name) "korlin-lsp")
                  "the server is korlin-lsp"))
  ;; Line 26 of board.asm, "\tbitb\t#TDRX", names a label that does not exist.
  (let ((diags (korlin-diagnostics)))
    (dolist (d diags) (korlin-say "diagnostic board.asm:%d:%d-%d: %s" (nth 0 d) (1+ (nth 1 d)) (1+ (nth 2 d)) (nth 3 d)))
    (korlin-check (and (= (length diags) 1) (equal (butlast (car diags)) '(26 7 11))
                       (string-match-p "Undefined label" (nth 3 (car diags))))
                  "one diagnostic, on TDRX in line 26 of board.asm"))
  ;; hexdump.asm line 26 is "\tjsr\tACINIT": the definition is line 16 of board.asm.
  (find-file (concat dir "hexdump.asm"))
  (korlin-check (eglot-current-server) "hexdump.asm is managed by the same server")
  (goto-char (point-min))
  (forward-line 25)
  (korlin-check (re-search-forward "ACINIT" (line-end-position) t) "hexdump.asm line 26 uses ACINIT")
  (backward-char 2)
  (let* ((defs (xref-backend-definitions 'eglot (xref-backend-identifier-at-point 'eglot)))
         (loc (and defs (xref-item-location (car defs)))))
    (korlin-check loc "an answer to definition")
    (when loc
      (korlin-say "definition %s:%d" (file-name-nondirectory (xref-location-group loc)) (xref-location-line loc))
      (korlin-check (and (equal (xref-location-group loc) (concat dir "board.asm")) (= (xref-location-line loc) 16))
                    "the jump into board.asm line 16")))
  ;; A .a09 source is an assembly source that the server serves, with its own diagnostics.
  (find-file (concat dir "lone.a09"))
  (korlin-say "mode of lone.a09: %s" major-mode)
  (korlin-check (eq major-mode 'asm-mode) "a .a09 file is in asm-mode")
  (korlin-check (eglot-current-server) "lone.a09 is managed by the server")
  (let ((diags (korlin-diagnostics)))
    (korlin-say "diagnostic lone.a09: %s" (or (nth 3 (car diags)) "none"))
    (korlin-check (= (length diags) 1) "one diagnostic for lone.a09"))
  (eglot-shutdown-all))
(kill-emacs (if korlin-failed 1 0))
