	org	$0100
	ldb	#'H
	swi2
	ldb	#'i
	swi2
	sync
