L nop
L zork
 lda #256,x
 ldx
 tfr a,x
 equ 1
 lda UNDEF
