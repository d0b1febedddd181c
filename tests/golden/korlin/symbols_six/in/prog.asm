A nop
BB nop
CCC nop
DDDD nop
EEEEEEEE nop
F rts
