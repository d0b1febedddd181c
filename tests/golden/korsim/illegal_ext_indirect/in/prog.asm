	org	$C000
START	fcb	$A6,$BF,$12,$34
	org	$FFFE
	fdb	START
