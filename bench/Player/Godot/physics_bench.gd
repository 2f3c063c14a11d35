# The physics benchmark's peer run (Tools/bench-player.sh): the same scene
# as the player's physics-1000 game in a headless engine of another kind
# (its Bullet physics, the default of its 3D server): a static ground box
# and 1000 unit cubes of 1 kg in a 10 x 10 grid, 10 layers high, 1.5 apart,
# falling under gravity 9.81, stepped at 50 physics frames a second with
# the frame rate fixed to the step (--fixed-fps 50), so each frame simulates
# the bodies once. Prints the real time of STEPS frames after the first 10
# and quits.
extends SceneTree

var frames = 0
var started = 0
var steps = 1000

func _init():
	Engine.iterations_per_second = 50
	for argument in OS.get_cmdline_args():
		if argument.begins_with("--steps="):
			steps = int(argument.substr(8))
	var ground = StaticBody.new()
	var ground_shape = CollisionShape.new()
	ground_shape.shape = BoxShape.new()
	ground_shape.shape.extents = Vector3(50, 0.5, 50)
	ground.add_child(ground_shape)
	ground.translation = Vector3(0, -0.5, 0)
	root.add_child(ground)
	for i in range(1000):
		var body = RigidBody.new()
		body.mass = 1.0
		var shape = CollisionShape.new()
		shape.shape = BoxShape.new()
		shape.shape.extents = Vector3(0.5, 0.5, 0.5)
		body.add_child(shape)
		body.translation = Vector3((i % 10) * 1.5, 0.5 + (i / 100) * 1.5, ((i / 10) % 10) * 1.5)
		root.add_child(body)

func _idle(_delta):
	frames += 1
	if frames == 10:
		started = OS.get_ticks_msec()
	elif frames == 10 + steps:
		print("GodotPhysics: %d steps in %d ms" % [steps, OS.get_ticks_msec() - started])
		quit()
	return false
