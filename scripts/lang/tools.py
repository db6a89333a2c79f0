"""Texts of the editing tools: group correction and undo."""

WORDS_AT = 600
WORDS = [
    ("group_edit", "Группа", "Group", "Gruppe"),
    ("undo", "Отменить", "Undo", "Rückgängig"),
    ("redo", "Вернуть", "Redo", "Wiederholen"),
    ("tap_pick_blocks", "Нажмите на блоки, чтобы выбрать их", "Tap the blocks to pick them",
     "Tippe die Blöcke an, um sie auszuwählen"),
    ("select_all", "Выбрать все", "Pick all", "Alle wählen"),
    ("move", "Двигать", "Move", "Bewegen"),
    ("duplicate", "Копировать", "Copy", "Kopieren"),
    ("mirror", "Отразить", "Mirror", "Spiegeln"),
    ("mirror_side", "К какой стороне отразить?", "Mirror towards which side?", "Zu welcher Seite spiegeln?"),
    ("apply", "Готово", "Done", "Fertig"),
    ("turn", "Вращать", "Turn", "Drehen"),
    ("shift_copies", "Сдвигать копии", "Offset copies", "Kopien versetzen"),
    ("snap", "Привязка", "Snap", "Raster"),
]
