* comment line
; another comment line	with a tab

   	 
lab
lab2:
verylonglabel nop
longlab1: nop
colon:nop
	nop
tabs	lda	#1	comment	with	tabs
x zzzzzzzz
x2 unknown operand more text
 nop remark after inherent
 end LABELNAME
 pag more
 spc 3
 fcc /a b c/ and a comment
 fcc /no closing delimiter ok
 fcc   
 ttl   A   title  with  blanks
 lda #' comment after quoted blank
 ldb #'
EQ equ $1234 the value
ST set 7
 org $200 new origin
buf rmb 10
 fcb 1,2,3,4,5,6
 fcb 1,2,3,4,5,6,7
tbl  fcb 1,2,3,4,5,6,7,8,9,10,11,12,13
 org $fffc
 fcb 1,2,3,4,5,6,7,8
 nop cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
 lda  
lbl  nop  
 fcc /x/
	bra	lab
