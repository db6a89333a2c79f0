"""Texts and block names of combat: weapons, damage and the hidden blocks found in the world."""

WORDS_AT = 300
WORDS = []

BLOCKS_AT = 200
BLOCKS = [
    ("cannon", "Пушка", "Cannon", "Kanone"),
    ("rocket_rack", "Ракетная установка", "Rocket rack", "Raketenwerfer"),
    ("homing_rack", "Самонаводящиеся ракеты", "Homing rockets", "Lenkraketen"),
    ("beam_weapon", "Лучевое оружие", "Beam weapon", "Strahlenwaffe"),
    ("flamethrower", "Огнемёт", "Flamethrower", "Flammenwerfer"),
    ("knife", "Нож", "Knife", "Messer"),
    ("bomb", "Бомба", "Bomb", "Bombe"),
    ("heavy_cannon", "Тяжёлая пушка", "Heavy cannon", "Schwere Kanone"),
    ("plasma_beam", "Плазменный луч", "Plasma beam", "Plasmastrahl"),
]
