"""Python values as the command-line words of the suite's programs, whose
own option rules then judge them."""
import numbers


def number(name, value):
    """A real number as the shortest decimal that reads back as it."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    return repr(float(value))


def integer(name, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    return str(int(value))


def pair(name, value, separator=":"):
    """Two numbers (LO, HI) as "LO:HI"."""
    try:
        lo, hi = value
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be two numbers (LO, HI), not {value!r}") from None
    return number(name, lo) + separator + number(name, hi)
