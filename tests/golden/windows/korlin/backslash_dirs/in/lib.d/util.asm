* a second file in a folder with a dot
UTIL rts
