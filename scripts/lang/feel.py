"""Texts of the editor's feedback and ways around: notices, questions before what cannot be undone,
the way back to the creations and to the main menu, the play choice explained."""

WORDS_AT = 900
WORDS = [
    ("my_creations", "К творениям", "My creations", "Meine Kreationen"),
    ("saved", "Сохранено", "Saved", "Gespeichert"),
    ("save_failed", "Не удалось сохранить. Проверьте место на устройстве.", "Could not save. Check the free space.",
     "Speichern fehlgeschlagen. Prüfe den freien Speicher."),
    ("load_over_q", "Загрузить? Блоки текущего творения будут заменены.",
     "Load it? The blocks of the current creation are replaced.",
     "Laden? Die Blöcke der aktuellen Kreation werden ersetzt."),
    ("delete_save_q", "Удалить это сохранение? Вернуть его будет нельзя.", "Delete this save? It cannot be brought back.",
     "Diesen Spielstand löschen? Er lässt sich nicht wiederherstellen."),
    ("main_menu", "Главное меню", "Main menu", "Hauptmenü"),
    ("leave_q", "Выйти в главное меню? Несохранённые творения пропадут.",
     "Go to the main menu? Creations not saved are lost.",
     "Zum Hauptmenü? Nicht gespeicherte Kreationen gehen verloren."),
    ("edit_or_play", "Это творение уже в игре. Изменить его или играть дальше?",
     "This creation is in play. Edit it, or go on playing?",
     "Diese Kreation ist im Spiel. Bearbeiten oder weiterspielen?"),
    ("keys", "Клавиши", "Keys", "Tasten"),
    ("remove_control_q", "Удалить это управление? Вернуть его будет нельзя.",
     "Remove this control? It cannot be brought back.",
     "Diese Steuerung entfernen? Sie lässt sich nicht wiederherstellen."),
    ("place_hint", "Выберите блок слева и нажмите на светлый квадрат творения",
     "Pick a block on the left, then tap a pale square on the creation",
     "Wähle links einen Block und tippe auf ein helles Feld der Kreation"),
]
