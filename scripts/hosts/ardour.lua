-- Drives headless Ardour (ardour7-lua) for ardour.sh.
--
--   ardour7-lua ardour.lua create DIR NAME KIND SETTINGS
--       a new 48 kHz session with one stereo track "Test" holding the plug-in (KIND: lv2, vst3,
--       acomp = Ardour's own ACE Compressor, none); SETTINGS ("Drive=8,Tone=3") set by parameter
--       name in plain units; prints every parameter; saves; closes.
--   ardour7-lua ardour.lua render DIR NAME OUT.wav
--       loads the session, prints every parameter, exports the session range from the master bus
--       to OUT.wav (32-bit float, no dither, no normalising), closes.
--   ardour7-lua ardour.lua open DIR NAME
--       loads the session, prints every parameter, rolls the transport for a second, closes.
--
-- Parameter lines read "param NAME = VALUE" in plain units for both formats, so two runs compare
-- line by line. The VST3 shows normalised values; the table below turns the linear ones to plain.

local mode, dir, name = arg[1], arg[2], arg[3]
local LV2_URI = "https://www.orvanta.com/plugins/brunolix"

-- VST3 parameter -> plain range (linear ones only; HPF and LPF are skewed and print normalised)
local VST3_RANGE = {
  ["Input"] = { -30, 30 }, ["Output"] = { -30, 30 }, ["Drive"] = { 0, 10 }, ["Tone"] = { 0, 10 },
  ["Bite"] = { 0, 10 }, ["Level"] = { -24, 24 }, ["Limiter Mode"] = { 0, 2 },
  ["Channel Mode (ignored in mono)"] = { 0, 1 }, ["Filters Placement"] = { 0, 1 },
  ["Phase Flip"] = { 0, 1 }, ["Delay (ms)"] = { 0, 6 }, ["Global Mix"] = { 0, 100 },
}

local function fail(msg)
  print("FAIL: " .. msg)
  io.stdout:flush()
  os.exit(1)
end

local function start_engine()
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  if not backend then fail("no dummy backend") end
  AudioEngine:set_device_name("Silence")
  AudioEngine:set_sample_rate(48000)
  AudioEngine:set_buffer_size(512)
  if AudioEngine:start(false) ~= 0 then fail("engine did not start") end
end

local function test_track()
  local r = Session:route_by_name("Test")
  if r:isnil() then fail("no track Test") end
  return r
end

-- each input control of the plug-in: { label, automation control, vst3 }
local function controls(proc)
  local out = {}
  local ins = proc:to_insert()
  local plug = ins:plugin(0)
  local vst3 = plug:unique_id() ~= LV2_URI
  for i = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(i) and plug:parameter_is_input(i) then
      local c = ins:to_automatable():automation_control(
        Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i), false)
      if not c:isnil() then
        out[#out + 1] = { label = plug:parameter_label(i), control = c, vst3 = vst3 }
      end
    end
  end
  return out
end

local function plain(entry)
  local v = entry.control:get_value()
  if not entry.vst3 then return v end
  if entry.label == "Bypass" then return nil end
  local range = VST3_RANGE[entry.label]
  if not range then return nil end
  return range[1] + v * (range[2] - range[1])
end

local function print_controls(proc)
  for _, e in ipairs(controls(proc)) do
    local p = plain(e)
    if e.vst3 and e.label == "Bypass" then
      print(string.format("param Enabled = %.6g", 1 - e.control:get_value()))
    elseif p then
      print(string.format("param %s = %.6g", e.label, p))
    else
      print(string.format("param %s = normalised %.6g", e.label, e.control:get_value()))
    end
  end
end

local function apply(proc, settings)
  local by_label = {}
  for _, e in ipairs(controls(proc)) do by_label[e.label] = e end
  for item in string.gmatch(settings, "[^,]+") do
    local key, value = string.match(item, "^%s*(.-)%s*=%s*(.-)%s*$")
    value = tonumber(value)
    local e = by_label[key]
    if e == nil and key == "Enabled" then e = by_label["Bypass"] end
    if e == nil or value == nil then fail("cannot set " .. item) end
    local v = value
    if e.vst3 then
      if e.label == "Bypass" then v = 1 - value
      else
        local range = VST3_RANGE[e.label]
        if not range then fail("no plain range for VST3 " .. key) end
        v = (value - range[1]) / (range[2] - range[1])
      end
    end
    e.control:set_value(v, PBD.GroupControlDisposition.NoGroup)
  end
end

local function find_plugin(kind)
  if kind == "lv2" then
    return ARDOUR.LuaAPI.new_plugin(Session, LV2_URI, ARDOUR.PluginType.LV2, "")
  elseif kind == "vst3" then
    return ARDOUR.LuaAPI.new_plugin(Session, "BRUNOLIX", ARDOUR.PluginType.VST3, "")
  elseif kind == "acomp" then
    return ARDOUR.LuaAPI.new_plugin(Session, "urn:ardour:a-comp#stereo", ARDOUR.PluginType.LV2, "")
  end
  return nil
end

start_engine()

if mode == "create" then
  local kind, settings = arg[4], arg[5] or ""
  if not create_session(dir, name, 48000) then fail("cannot create session") end
  local tracks = Session:new_audio_track(2, 2, nil, 1, "Test", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true, false)
  if tracks:size() ~= 1 then fail("no track made") end
  local track = tracks:front()
  if kind ~= "none" then
    local proc = find_plugin(kind)
    if proc == nil or proc:isnil() then fail("plug-in not found: " .. kind) end
    if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("plug-in not added") end
    local plug = proc:to_insert():plugin(0)
    print("plugin " .. plug:name() .. " " .. plug:unique_id())
    if settings ~= "" then apply(proc, settings) end
    print_controls(proc)
  end
  Session:save_state("", false, false, false, false, false)
  close_session()
elseif mode == "render" or mode == "open" then
  local out = arg[4]
  if not load_session(dir, name) then fail("cannot load session") end
  local proc = test_track():nth_plugin(0)
  if not proc:isnil() then
    local plug = proc:to_insert():plugin(0)
    print("plugin " .. plug:name() .. " " .. plug:unique_id())
    print_controls(proc)
  end
  if mode == "open" then
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(1000000)
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(200000)
    close_session()
    print("done")
    io.stdout:flush()
    return
  end
  print(string.format("range %d %d", Session:current_start_sample(), Session:current_end_sample()))
  local export = Session:simple_export()
  local folder, file = string.match(out, "^(.*)/([^/]+)%.wav$")
  export:set_folder(folder)
  export:set_name(file)
  export:set_range(Session:current_start_sample(), Session:current_end_sample())
  if not export:set_preset("d0c8b0d1-0000-4000-8000-686f73746368") then fail("no export preset") end
  if not export:check_outputs() then fail("master bus has no outputs") end
  if not export:run_export() then fail("export failed") end
  print("exported")
  io.stdout:flush()
  close_session()
else
  fail("unknown mode " .. tostring(mode))
end
print("done")
io.stdout:flush()
