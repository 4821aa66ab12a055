"""The rule by which our files hold 8-bit text, for the test scripts that read them."""


def file_text(raw):
    """UTF-8 when the bytes are UTF-8 holding a byte above 0x7F, else Windows-1252, a byte the
    page leaves empty standing for itself."""
    if any(b > 0x7F for b in raw):
        try:
            return raw.decode("utf-8")
        except UnicodeDecodeError:
            pass
    return "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in raw)
