START	lda	#1
	nop
* comment
	fcb	2	zork
	zork
