 fcb 2
