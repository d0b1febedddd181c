	org	$C000
START	fcb	$A6,$87
	org	$FFFE
	fdb	START
