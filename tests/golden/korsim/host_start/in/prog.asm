	org	$0100
	swi2
START	ldb	#'A
	swi2
	sync
