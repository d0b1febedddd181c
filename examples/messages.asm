***********************************************************
* messages.asm: messages by number. MSGTAB holds the
* address of each message, and SAY writes the message whose
* number is in B. SAY sends each character through the
* vector OUTVEC, so the same routine writes to the console
* or, as the second half of the program does, into a buffer
* in memory.
*
* The console routines are in board.asm:
*
*     korlin messages board
***********************************************************
STACK	equ	$0400		top of the system stack

* Message numbers.
M.HELLO	equ	0
M.READY	equ	1
M.BYE	equ	2
NMSG	equ	3		messages in MSGTAB before its last entry

* Variables, in the direct page (DP is 0 after reset).
	setdp	$00
	org	$0000
OUTVEC	rmb	2		routine that writes the character in A
BUFPTR	rmb	2		next free byte of BUFFER
SAID	rmb	1		messages written so far
	org	$0100
BUFFER	rmb	64		text that SAY wrote into memory

	org	$C000
START	lds	#STACK
	jsr	ACINIT		board.asm
	ldx	#OUTCH		board.asm
	stx	OUTVEC
	clr	SAID
	ldb	#M.HELLO
	bsr	SAY
	ldb	#M.READY
	bsr	SAY
	ldb	#7		no such message
	bsr	SAY
* Now the same routine writes into BUFFER.
	ldx	#BUFFER
	stx	BUFPTR
	ldx	#TOBUF
	stx	OUTVEC
	ldb	#M.BYE
	bsr	SAY
	clr	[BUFPTR]	end the text with a zero
DONE	bra	DONE

* Write message number B and a new line through OUTVEC; a
* number past the last message writes the MSGTAB entry at
* NMSG. All registers are kept.
SAY	pshs	a,b,x,y
	cmpb	#NMSG
	blo	SAY1
	ldb	#NMSG
SAY1	leay	MSGTAB,pcr
	aslb			two bytes an entry
	ldx	b,y		the message
SAY2	lda	,x+
	beq	SAY3		its zero byte
	jsr	[OUTVEC]
	bra	SAY2
SAY3	lda	#13
	jsr	[OUTVEC]
	lda	#10
	jsr	[OUTVEC]
	inc	SAID
	puls	a,b,x,y,pc

* OUTVEC routine: store A at BUFPTR and advance it. All
* registers are kept.
TOBUF	pshs	x
	ldx	BUFPTR
	sta	,x+
	stx	BUFPTR
	puls	x,pc

* The messages, by number.
MSGTAB	fdb	HELLO,READY,BYE,NOSUCH
HELLO	fcc	/Hello from the 6809./
	fcb	0
READY	fcc	"Ready."
	fcb	0
BYE	fcc	/Goodbye./
	fcb	0
NOSUCH	fcc	/No such message./
	fcb	0
