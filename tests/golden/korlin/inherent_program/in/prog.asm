* every inherent instruction
	org	$E000
RESET		abx
	asla
	aslb
	asra
	asrb
	clra
	clrb
	coma
	comb
	daa
	deca
	decb
	inca
	incb
	lsla
	lslb
	lsra
	lsrb
	mul
	nega
	negb
	nop
	rola
	rolb
	rora
	rorb
	rti
	rts
	sex
	swi
	swi2
	swi3
	sync
	tsta
	tstb
	psha
	pula
DONE	SWI
	NOP	stop here
