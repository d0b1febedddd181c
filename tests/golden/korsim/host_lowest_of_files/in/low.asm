	org	$0100
	ldb	#'L
	swi2
	jmp	$0200
