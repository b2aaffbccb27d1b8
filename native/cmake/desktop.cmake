# What a Linux desktop expects of an installed program: the executable, a desktop entry
# named after the identifier, and the icon in the hicolor theme at each size.
include(GNUInstallDirs)
install(TARGETS lumora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES linux/app.ondel.desktop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size_file IN ITEMS "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png")
  string(REPLACE ":" ";" parts "${size_file}")
  list(GET parts 0 size)
  list(GET parts 1 file)
  install(FILES icons/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME app.ondel.desktop.png)
endforeach()
