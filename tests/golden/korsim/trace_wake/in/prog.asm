* The trace goes on after a wait: cwai lets the PIA's CA1 tick in, the interrupt that ends the
* wait is traced, then its routine and the swi after the cwai.
	org	$C000
START	lds	#$0400
	lda	#$05		CA1 interrupt on
	sta	$E011
	cwai	#$EF		wait, IRQ let in
	swi			ends the run: its vector is not loaded
IRQ	lda	$E010		the tick's flag cleared
	rti
	org	$FFF8
	fdb	IRQ
	org	$FFFE
	fdb	START
