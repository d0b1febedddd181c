 fcb 1
 lda