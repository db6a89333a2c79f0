"""Texts of the controls editor's icon step."""

WORDS_AT = 680  # the editing tools keep 600.., the controls editor the end of that range
WORDS = [
    ("choose_icon", "Выберите значок для этого управления", "Choose the picture for this control",
     "Wähle das Bild für diese Steuerung"),
    ("icon", "Значок", "Picture", "Bild"),
]
