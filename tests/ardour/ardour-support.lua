-- Shared by the Lua scripts that ardour-support.sh runs in Ardour's headless Lua session tool
-- (ardour7-lua): roundtrip.lua and presets.lua. It returns one function, which starts a check:
--
--   local check = dofile (os.getenv ("LUSTRINE_ARDOUR_LUA")) (session_name, detail)
--
-- It opens the results file, selects Ardour's dummy audio backend and returns a table with
--   format, plugin_type, session_dir, session_name, track_name   what the check runs on
--   report (line)         a line in the results file (and on standard output)
--   fail (what)           a "FAIL <format>[, <detail>]: <what>" line
--   abort (what)          a FAIL line, then stops the script without "done": what follows
--                         depends on what failed
--   finish ()             the "done" line that tells a finished check from a crash, then closes
--                         the session
--   read_file (path)      a file's text, nil if it cannot be read
--   run_engine_cycles ()  lets the engine run some cycles
--   new_session_with_plugin ()  a new session with a track holding Lustrine; its processor
--   saved_attributes ()   saves the session and returns the attributes of the plug-in's
--                         <Lustro_Preset> element in the state that Ardour saved, and where that
--                         state lies
--   preset_attributes (text)  the attributes of the <Lustro_Preset> element in a state or .tsp
--
-- Environment: LUSTRINE_FORMAT (VST3 or LV2), LUSTRINE_SESSION (folder), LUSTRINE_RESULTS (file).

local function read_file (path)
    local f = io.open (path, "rb")
    if not f then return nil end
    local text = f:read ("a")
    f:close ()
    return text
end

-- Base64 as in RFC 4648 (Ardour's VST3 chunk).
local function base64_decode (text)
    local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    local bytes, bits, nbits = {}, 0, 0
    for c in text:gmatch ("[%w+/]") do
        bits = (bits << 6) | (alphabet:find (c, 1, true) - 1)
        nbits = nbits + 6
        if nbits >= 8 then
            nbits = nbits - 8
            bytes[#bytes + 1] = string.char ((bits >> nbits) & 0xff)
        end
    end
    return table.concat (bytes)
end

-- JUCE's MemoryBlock::toBase64Encoding: "<size>." then six bits a character, taken from the
-- lowest bits of the block up (JUCE's LV2 state string).
local function juce_base64_decode (text)
    local size, body = text:match ("^(%d+)%.(.*)$")
    if not size then return nil end
    local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local bytes, bits, nbits = {}, 0, 0
    for c in body:gmatch (".") do
        local v = alphabet:find (c, 1, true)
        if v then
            bits = bits | ((v - 1) << nbits)
            nbits = nbits + 6
            while nbits >= 8 do
                bytes[#bytes + 1] = string.char (bits & 0xff)
                bits = bits >> 8
                nbits = nbits - 8
            end
        end
    end
    return table.concat (bytes):sub (1, tonumber (size))
end

-- The attributes of the <Lustro_Preset .../> element in a state block or a .tsp file; numbers
-- as numbers, other text as it is.
local function preset_attributes (block)
    local attributes = block and block:match ("<Lustro_Preset%s([^>]*)>")
    if not attributes then return nil end
    local values = {}
    for key, value in attributes:gmatch ("([%w_]+)=\"([^\"]*)\"") do
        values[key] = tonumber (value) or value
    end
    return values
end

return function (session_name, detail)
    local check = {
        format = os.getenv ("LUSTRINE_FORMAT"),
        session_dir = os.getenv ("LUSTRINE_SESSION"),
        session_name = session_name,
        track_name = "Lustrine track",
        read_file = read_file,
        preset_attributes = preset_attributes,
    }
    local format, session_dir = check.format, check.session_dir
    check.plugin_type = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    local where = detail and (format .. ", " .. detail) or format

    local results = assert (io.open (os.getenv ("LUSTRINE_RESULTS"), "a"))
    function check.report (line)
        results:write (line, "\n")
        results:flush ()
        print (line)
    end

    function check.fail (what)
        check.report ("FAIL " .. where .. ": " .. what)
    end

    function check.abort (what)
        check.fail (what)
        results:close ()
        if Session then close_session () end
        error ("the check stopped", 0)
    end

    function check.finish ()
        check.report ("done")
        results:close ()
        close_session ()
    end

    -- Lets the engine run some cycles, so that what was handed to the plug-in reaches its
    -- processing and what the plug-in reports back reaches Ardour. Bounded: the engine either
    -- runs or fails.
    function check.run_engine_cycles ()
        local start = AudioEngine:processed_samples ()
        for _ = 1, 1000 do
            if AudioEngine:processed_samples () - start >= 16384 then return end
            ARDOUR.LuaAPI.usleep (10000)
        end
        check.abort ("the audio engine processed no audio")
    end

    function check.new_session_with_plugin ()
        if not create_session (session_dir, session_name, 48000) then check.abort ("no session was created") end
        local tracks = Session:new_audio_track (1, 2, nil, 1, check.track_name, ARDOUR.PresentationInfo.max_order,
                                                ARDOUR.TrackMode.Normal, true)
        if tracks:size () ~= 1 then check.abort ("no audio track was added") end
        local processor = ARDOUR.LuaAPI.new_plugin (Session, "Lustrine", check.plugin_type, "")
        if processor:isnil () then check.abort ("Ardour lists no Lustrine " .. format .. " plug-in") end
        if tracks:front ():add_processor_by_index (processor, 0, nil, true) ~= 0 then
            check.abort ("the plug-in could not be added to the track")
        end
        check.run_engine_cycles ()
        return processor
    end

    -- The plug-in's state block as Ardour saved it: the session's one Lustrine processor (VST3:
    -- the processor's chunk in the .ardour file; LV2: the state folder that Ardour writes beside
    -- it), and a description of where it lies.
    local function saved_state_block ()
        local session_file = session_dir .. "/" .. session_name .. ".ardour"
        local xml = read_file (session_file)
        if not xml then check.abort ("the session file " .. session_file .. " was not written") end
        local processor_id, processor = xml:match ("<Processor id=\"(%d+)\" name=\"Lustrine\"[^>]*>(.-)</Processor>")
        if not processor then check.abort ("the saved session holds no Lustrine processor") end
        if format == "VST3" then
            local chunk = processor:match ("<chunk>([^<]*)</chunk>")
            if not chunk then check.abort ("the saved processor has no VST3 state chunk") end
            return base64_decode (chunk), "the VST3 chunk in " .. session_name .. ".ardour"
        end
        local state_dir = processor:match ("<lv2 [^>]*state%-dir=\"([^\"]+)\"")
        if not state_dir then check.abort ("the saved processor names no LV2 state folder") end
        local ttl_path = session_dir .. "/plugins/" .. processor_id .. "/" .. state_dir .. "/state.ttl"
        local ttl = read_file (ttl_path)
        if not ttl then check.abort ("Ardour wrote no LV2 state file " .. ttl_path) end
        local encoded = ttl:match (":StateString>%s+\"([^\"]*)\"")
        if not encoded then check.abort ("the LV2 state file " .. ttl_path .. " holds no state string") end
        return juce_base64_decode (encoded), "the LV2 state in plugins/" .. processor_id .. "/" .. state_dir
    end

    function check.saved_attributes ()
        if Session:save_state ("", false, false, false, false, false) ~= 0 then check.abort ("the session was not saved") end
        local block, block_name = saved_state_block ()
        local saved = preset_attributes (block)
        if not saved then check.abort (block_name .. " holds no Lustro_Preset element") end
        return saved, block_name
    end

    if AudioEngine:set_backend ("None (Dummy)", "", ""):isnil () then
        check.abort ("Ardour's dummy audio backend is not available")
    end
    return check
end
