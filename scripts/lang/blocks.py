"""Names of the blocks that act (thrusters, wings, lifting blocks, balloons, gyroscopes, hitches, lamps,
sensors, the camera), at their own indices. See scripts/lang_table.py."""
WORDS_AT = 200
WORDS = []
BLOCKS_AT = 100
BLOCKS = [
    ("thruster", "Двигатель", "Thruster", "Triebwerk"),
    ("big_thruster", "Большой двигатель", "Big thruster", "Großes Triebwerk"),
    ("wing", "Крыло", "Wing", "Flügel"),
    ("short_wing", "Короткое крыло", "Short wing", "Kurzer Flügel"),
    ("lift_block", "Подъёмный блок", "Lifting block", "Hebeblock"),
    ("balloon", "Воздушный шар", "Balloon", "Ballon"),
    ("gyroscope", "Гироскоп", "Gyroscope", "Kreisel"),
    ("hitch", "Сцепка", "Hitch", "Anhängerkupplung"),
    ("coil_spring", "Пружина с витками", "Coil spring", "Schraubenfeder"),
    ("fan_block", "Вентилятор", "Fan", "Ventilator"),
    ("lamp", "Лампа", "Lamp", "Lampe"),
    ("floodlight", "Прожектор", "Floodlight", "Scheinwerfer"),
    ("sensor", "Датчик", "Sensor", "Sensor"),
    ("switch_sensor", "Датчик-переключатель", "Switch sensor", "Schaltsensor"),
    ("camera", "Камера", "Camera", "Kamera"),
]
