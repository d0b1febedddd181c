***********************************************************
* memtest.asm: test the RAM from RAMLO up to RAMHI. Each
* pattern of PATTAB in turn is written to every byte of the
* area and read back; every byte that reads back wrong is
* counted, and the last one's address and value are kept.
* The results stay in the direct page for a monitor to show.
***********************************************************
RAMLO	equ	$0400		first byte tested
RAMHI	equ	$8000		first byte after the area
SIZE	equ	RAMHI-RAMLO
STACK	equ	RAMLO		the stack grows down from RAMLO

* Variables, in the direct page (DP is 0 after reset).
	setdp	$00
	org	$0000
PASS	rmb	1		number of the pattern under test
ERRORS	rmb	2		bytes that read back wrong
BADADR	rmb	2		address of the last such byte
BADVAL	rmb	1		what it read back

	org	$C000
START	lds	#STACK
	clr	ERRORS
	clr	ERRORS+1
	clr	PASS
NEXTPAT	ldb	PASS
	leau	PATTAB,pcr
	lda	b,u		this pass's pattern
	ldx	#RAMLO
	ldy	#SIZE
	bsr	FILL
	bsr	CHECK
	inc	PASS
	ldb	PASS
	cmpb	#NPAT
	blo	NEXTPAT
DONE	bra	DONE		results in ERRORS, BADADR, BADVAL

* Fill Y bytes from X with A. X and Y are kept.
FILL	pshs	x,y
FILL1	sta	,x+
	leay	-1,y
	bne	FILL1
	puls	x,y,pc

* Compare Y bytes from X with A. Each byte that differs
* counts in ERRORS and leaves its address in BADADR and its
* value in BADVAL. X and Y are kept.
CHECK	pshs	x,y
CHECK1	cmpa	,x+
	beq	CHECK2
	pshs	a,b
	leau	-1,x		the byte that failed
	stu	BADADR
	ldb	,u
	stb	BADVAL
	ldd	ERRORS
	addd	#1
	std	ERRORS
	puls	a,b
CHECK2	leay	-1,y
	bne	CHECK1
	puls	x,y,pc

* The patterns: all bits clear, all set, alternating, and a
* single bit walking from bit 0 to bit 7.
PATTAB	fcb	$00,$FF,$55,$AA
	fcb	%00000001,%00000010,%00000100,%00001000
	fcb	%00010000,%00100000,%01000000,%10000000
NPAT	equ	*-PATTAB

	org	$FFFE
	fdb	START		reset vector
