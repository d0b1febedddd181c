***********************************************************
* irqcount.asm: an interrupt-driven clock. A 50 Hz signal
* on input CA1 of a 6821 PIA interrupts the processor; the
* IRQ routine counts the ticks and the seconds, and the main
* loop shows the seconds in binary on eight LEDs on port B.
* The variables live in the direct page at $0100, and the
* DP register is set to match.
***********************************************************
PIA	equ	$E010		6821 PIA
PDRA	equ	PIA		port A data or direction register
PCRA	equ	PIA+1		port A control register
PDRB	equ	PIA+2		port B data or direction register
PCRB	equ	PIA+3		port B control register
CR.DATA	equ	%00000100	control: select the data register
CR.CA1	equ	%00000101	control: data register, IRQ on a CA1 fall
HZ	equ	50		ticks a second
STACK	equ	$0400		top of the system stack
DPAGE	equ	$0100		the direct page

* Variables, in the direct page.
	org	DPAGE
	setdp	DPAGE/256
TICKS	rmb	1		ticks in the current second
SECS	rmb	2		seconds since reset
SHOWN	rmb	2		seconds on the LEDs

	org	$C000
RESET	orcc	#$50		no interrupts while setting up
	lds	#STACK
	lda	#DPAGE/256
	tfr	a,dp		the page that setdp announced
	clr	TICKS
	ldd	#0
	std	SECS
	std	SHOWN
* Port B: eight outputs, all LEDs off.
	clr	PCRB		select the direction register
	lda	#$FF
	sta	PDRB		every bit an output
	lda	#CR.DATA
	sta	PCRB
	clr	PDRB
* Port A: eight inputs, an interrupt on each falling edge
* on CA1.
	clr	PCRA
	clr	PDRA		every bit an input
	lda	#CR.CA1
	sta	PCRA
	lda	PDRA		clear a flag left from before
* Sleep until an interrupt, then show the seconds if they
* have changed. CWAI clears the I bit and stacks the
* registers ahead of the interrupt.
LOOP	cwai	#$EF
	ldd	SECS
	cmpd	SHOWN
	beq	LOOP
	std	SHOWN
	stb	PDRB
	bra	LOOP

* IRQ: one tick when CA1 has signalled. Reading port A
* clears the PIA's flag.
IRQ	lda	PCRA
	bpl	IRQ9		not the PIA
	lda	PDRA
	inc	TICKS
	lda	TICKS
	cmpa	#HZ
	blo	IRQ9		not yet a second
	clr	TICKS
	ldd	SECS
	addd	#1
	std	SECS
IRQ9	rti

* Interrupts the program does not use.
NOINT	rti

* The vectors: software interrupts 3 and 2, FIRQ, IRQ, SWI,
* NMI and reset.
	org	$FFF2
	fdb	NOINT		SWI3
	fdb	NOINT		SWI2
	fdb	NOINT		FIRQ
	fdb	IRQ		IRQ
	fdb	NOINT		SWI
	fdb	NOINT		NMI
	fdb	RESET		reset
