* E is 1 in pass 1 and F+1 in pass 2: the first lda changes length
	org	$100
E	equ	F+1
	lda	E
	lda	E
AFTER	nop
F	equ	$300
	fdb	AFTER
