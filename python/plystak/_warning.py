"""The warnings the suite's programs print on standard error."""


class PlystakWarning(UserWarning):
    """A warning line of latticefit, cellgrow, plystak or shiftscan."""
