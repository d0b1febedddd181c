 swi
