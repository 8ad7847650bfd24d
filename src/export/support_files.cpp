// Support files of the program: filled in with the set export.
