***********************************************************
* board.asm: console routines and the vector table of a
* small 6809 board: RAM from $0000, ROM from $C000 to the
* top, a 6850 ACIA at $E000. Assemble it after a program
* that defines START, its entry point:
*
*     korlin hexdump board
***********************************************************
ACIA	equ	$E000		control and status register
ACIAD	equ	ACIA+1		data register
TDRE	equ	%00000010	status: transmit register empty
MRESET	equ	%00000011	control: master reset
C8N1	equ	%00010101	control: clock/16, 8 bits, 1 stop bit

* Reset the ACIA and set its format. Uses A.
ACINIT	lda	#MRESET
	sta	ACIA
	lda	#C8N1
	sta	ACIA
	rts

* Write the character in A when the transmitter is free.
* All registers are kept.
OUTCH	pshs	b
OUTCH1	ldb	ACIA
	bitb	#TDRE
	beq	OUTCH1		still sending the last one
	sta	ACIAD
	puls	b,pc

* Write the string at X up to its zero byte; X is left just
* after the zero.
PUTS	pshs	a
PUTS1	lda	,x+
	beq	PUTS2
	bsr	OUTCH
	bra	PUTS1
PUTS2	puls	a,pc

* Start a new line.
CRLF	pshs	a
	lda	#13
	bsr	OUTCH
	lda	#10
	bsr	OUTCH
	puls	a,pc

* Write one blank.
OUTSP	pshs	a
	lda	#$20
	bsr	OUTCH
	puls	a,pc

* Write A as two hexadecimal digits, looked up in HEXDIG.
* All registers are kept.
OUTHEX	pshs	a,b,x
	leax	HEXDIG,pcr
	tfr	a,b
	lsra			high four bits
	lsra
	lsra
	lsra
	lda	a,x
	bsr	OUTCH
	andb	#$0F		low four bits
	lda	b,x
	bsr	OUTCH
	puls	a,b,x,pc

* Write D as four hexadecimal digits. All registers are kept.
OUT4H	bsr	OUTHEX		high byte
	exg	a,b
	bsr	OUTHEX		low byte
	exg	a,b
	rts

HEXDIG	fcc	/0123456789ABCDEF/

* Interrupts the board does not use return at once.
NOINT	rti

* The vectors: software interrupts 3 and 2, FIRQ, IRQ, SWI,
* NMI and reset.
	org	$FFF2
	fdb	NOINT,NOINT,NOINT,NOINT,NOINT,NOINT,START
