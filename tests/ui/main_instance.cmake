# Targets for the two-process single-instance tests.
