	org	$0200
	ldb	#'H
	swi2
	sync
