
nothing
