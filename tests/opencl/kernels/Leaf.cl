leaf line
