# The traffic panes' view of long lines, and the idle watch's search of a growing text.
korvane_add_test(tst_traffic_pane SOURCES tst_traffic_pane.cpp LIBS korvane_main_window)
korvane_add_test(tst_marker_search SOURCES tst_marker_search.cpp LIBS korvane_dialing)
korvane_add_test(tst_idle_watch SOURCES tst_idle_watch.cpp LIBS korvane_main_window)
