***********************************************************
* hexdump.asm: show a block of memory on the console, one
* line for every sixteen bytes: the address, the bytes in
* hexadecimal and the same bytes as text, with a "." for
* each byte that is not a printable character:
*
*   C010  CC 00 48 8D 02 ... BD C0 D6  |..H.. .....'k...|
*
* The console routines are in board.asm:
*
*     korlin hexdump board
***********************************************************
FIRST	equ	START		first byte shown: this program
COUNT	equ	72		number of bytes shown
STACK	equ	$0400		top of the system stack

* Variables, in the direct page (DP is 0 after reset).
	setdp	$00
	org	$0000
PTR	rmb	2		first byte of the current line
LEFT	rmb	2		bytes still to show
LINE	rmb	1		bytes on the current line

	org	$C000
START	lds	#STACK
	jsr	ACINIT		board.asm
	ldx	#TITLE
	jsr	PUTS
	ldx	#FIRST
	ldd	#COUNT
	bsr	DUMP
DONE	bra	DONE		nothing more to do

* Show D bytes from X. Uses A, B and X.
DUMP	stx	<PTR
	std	<LEFT
	beq	DUMP9		nothing to show
* One line: the address, then LINE bytes, at most sixteen.
DUMP1	jsr	CRLF
	ldd	PTR
	jsr	OUT4H
	jsr	OUTSP
	ldb	#16
	tst	LEFT		256 bytes or more left?
	bne	DUMP2
	cmpb	LEFT+1		sixteen or more left?
	bls	DUMP2
	ldb	LEFT+1		the last, short line
DUMP2	stb	LINE
* The hexadecimal column; blanks where a short line has no
* byte, so the text column stays in place.
	ldx	PTR
	clra			position on the line
DUMP3	jsr	OUTSP
	cmpa	LINE
	bhs	DUMP4		past the last byte
	pshs	a
	lda	a,x		byte at X+A
	jsr	OUTHEX
	puls	a
	bra	DUMP5
DUMP4	jsr	OUTSP
	jsr	OUTSP
DUMP5	inca
	cmpa	#16
	blo	DUMP3
* The text column.
	jsr	OUTSP
	jsr	OUTSP
	lda	#'|
	jsr	OUTCH
	ldb	LINE
DUMP6	lda	,x+
	cmpa	#$20		control character?
	blo	DUMP7
	cmpa	#$7E		beyond the printable ones?
	bls	DUMP8
DUMP7	lda	#'.
DUMP8	jsr	OUTCH
	decb
	bne	DUMP6
	lda	#'|
	jsr	OUTCH
* On to the next line: X already stands on its first byte.
	stx	PTR
	ldd	LEFT
	subb	LINE
	sbca	#0
	std	LEFT
	lbne	DUMP1
DUMP9	jmp	CRLF

TITLE	fcc	/Memory from the start of the program:/
	fcb	0
