LONG nop
