 nop
 lda #1