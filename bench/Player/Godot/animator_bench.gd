# The animator benchmark's peer run (Tools/bench-player.sh): the same
# characters as the player's animator-100 game in a headless engine of
# another kind (its AnimationTree): 100 characters, each a Hip with a Knee
# below it, played by a state machine whose Move state blends the 1 s
# looping Walk (the hip from (0, 1, 0) to (1, 1, 0)) and Run (to (3, 1, 0))
# clips at blend positions 0 and 1, at 0.25; a Jump state follows it. The
# frame rate is fixed to 50 frames a second (--fixed-fps 50), the tree
# processed once a frame. Prints the real time of STEPS frames after the
# first 10, and where the first character's hip stands, and quits.
# --characters=N plays N characters (100 by default; 0 for the empty frame).
extends SceneTree

var frames = 0
var started = 0
var steps = 500
var characters = 100
var first_hip = null

func clip(name, to, loop):
	var animation = Animation.new()
	animation.length = 1.0
	animation.loop = loop
	var track = animation.add_track(Animation.TYPE_TRANSFORM)
	animation.track_set_path(track, "Hip")
	animation.transform_track_insert_key(track, 0.0, Vector3(0, 1, 0), Quat(), Vector3(1, 1, 1))
	animation.transform_track_insert_key(track, 1.0, to, Quat(), Vector3(1, 1, 1))
	return animation

func _init():
	for argument in OS.get_cmdline_args():
		if argument.begins_with("--steps="):
			steps = int(argument.substr(8))
		elif argument.begins_with("--characters="):
			characters = int(argument.substr(13))
	for i in range(characters):
		var character = Spatial.new()
		character.translation = Vector3((i % 10) * 2.0, 0, (i / 10) * 2.0)
		var hip = Spatial.new()
		hip.name = "Hip"
		hip.translation = Vector3(0, 1, 0)
		character.add_child(hip)
		var knee = Spatial.new()
		knee.name = "Knee"
		knee.translation = Vector3(0, -0.5, 0)
		hip.add_child(knee)
		var player = AnimationPlayer.new()
		player.name = "AnimationPlayer"
		player.add_animation("Walk", clip("Walk", Vector3(1, 1, 0), true))
		player.add_animation("Run", clip("Run", Vector3(3, 1, 0), true))
		player.add_animation("Jump", clip("Jump", Vector3(0, 2, 0), false))
		character.add_child(player)
		var machine = AnimationNodeStateMachine.new()
		var move = AnimationNodeBlendSpace1D.new()
		var walk = AnimationNodeAnimation.new()
		walk.animation = "Walk"
		var run = AnimationNodeAnimation.new()
		run.animation = "Run"
		move.add_blend_point(walk, 0.0)
		move.add_blend_point(run, 1.0)
		machine.add_node("Move", move)
		var jump = AnimationNodeAnimation.new()
		jump.animation = "Jump"
		machine.add_node("Jump", jump)
		machine.add_transition("Move", "Jump", AnimationNodeStateMachineTransition.new())
		machine.set_start_node("Move")
		var tree = AnimationTree.new()
		tree.name = "AnimationTree"
		tree.tree_root = machine
		character.add_child(tree)
		root.add_child(character)
		tree.anim_player = NodePath("../AnimationPlayer")
		tree.active = true
		tree.set("parameters/Move/blend_position", 0.25)
		tree.get("parameters/playback").start("Move")
		if first_hip == null:
			first_hip = hip

func _idle(_delta):
	frames += 1
	if frames == 10:
		started = OS.get_ticks_msec()
	elif frames == 10 + steps:
		print("GodotAnimator: %d steps in %d ms" % [steps, OS.get_ticks_msec() - started])
		if first_hip != null:
			print("GodotAnimator: the first hip at %s" % [first_hip.translation])
		quit()
	return false
