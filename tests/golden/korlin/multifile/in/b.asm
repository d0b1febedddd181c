SUB	nop
	rts
	zork
