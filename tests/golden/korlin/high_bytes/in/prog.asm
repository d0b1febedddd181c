L€ÿ nop ; comment €ÿ
 lda #€
 np
 fcc /þ/
 fcb 'ÿ,'
 equ 5
 lda 
E rts
