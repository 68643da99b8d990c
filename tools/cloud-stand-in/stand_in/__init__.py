"""A stand-in for Halvion's cloud back end: the requests the desktop sends, answered with state."""
