;;; dap_session.el --- dap-mode, in batch, as a client of korsim --dap -*- lexical-binding: t -*-
;; On a copy of the examples (DIR): a breakpoint set in board.asm as a user sets it, the hexdump
;; program launched as its sources, the stop it makes and the registers at it written to OUT.
;; KORSIM is the korsim to start.
(require 'package)
(package-initialize)
(require 'dap-mode)

(defvar dap-test-korsim (getenv "KORSIM"))
(defvar dap-test-dir (getenv "DIR"))
(defvar dap-test-out (getenv "OUT"))

;; korsim's adapter is a program on standard input and output.
(dap-register-debug-provider
 "korsim" (lambda (conf) (plist-put conf :dap-server-path (list dap-test-korsim "--dap"))))

(find-file (expand-file-name "board.asm" dap-test-dir))
(goto-char (point-min))
(re-search-forward "^OUTCH\t")
(dap-breakpoint-add)
(dap-debug (list :type "korsim" :request "launch" :name "hexdump"
                 :program ["hexdump" "board"] :cwd dap-test-dir))

;; The stop, once dap-mode has gone to its frame; then the registers read as its locals are.
(let ((deadline (+ (float-time) 30)) frame)
  (while (and (< (float-time) deadline)
              (not (setq frame (and (dap--cur-session)
                                    (dap--debug-session-active-frame (dap--cur-session))))))
    (accept-process-output nil 0.05))
  (with-temp-file dap-test-out
    (if (not frame)
        (insert "no stop\n")
      (let* ((session (dap--cur-session))
             (scopes (gethash "scopes" (dap-request session "scopes" :frameId (gethash "id" frame))))
             (registers (seq-find (lambda (s) (equal (gethash "name" s) "Registers")) scopes))
             (vars (gethash "variables" (dap-request session "variables" :variablesReference
                                                     (gethash "variablesReference" registers)))))
        (insert (format "stopped %s:%d %s\n"
                        (file-name-nondirectory (gethash "path" (gethash "source" frame)))
                        (gethash "line" frame) (gethash "name" frame)))
        (seq-doseq (v vars) (insert (format "%s=%s\n" (gethash "name" v) (gethash "value" v))))
        (dap-disconnect session)))))
(kill-emacs 0)
