***********************************************************
* hello.asm: write a message to a 6850 ACIA, then count
* the characters sent in a direct-page variable.
***********************************************************
ACIA	equ	$E000		control/status register
ACIAD	equ	ACIA+1		data register
TDRE	equ	$02		transmit data register empty
STACK	equ	$0400		top of the stack, in RAM

	setdp	$00
	org	$0000
SENT	rmb	2		characters sent so far

	org	$C000
START	lds	#STACK
	clr	SENT
	clr	SENT+1
	leax	MESSAGE,pcr
NEXT	lda	,x+		next character, 0 ends the text
	beq	DONE
	bsr	PUTCH
	inc	SENT+1
	bne	NEXT
	inc	SENT
	bra	NEXT
DONE	swi

* Write the character in A when the transmitter is free.
PUTCH	pshs	b
WAIT	ldb	ACIA
	bitb	#TDRE
	beq	WAIT
	sta	ACIAD
	puls	b,pc

MESSAGE	fcc	/Hello, 6809!/
	fcb	13,10,0

	org	$FFFE
	fdb	START		reset vector
