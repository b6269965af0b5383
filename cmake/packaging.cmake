# Installation and Debian packages: `mevrix` (the agent, with its systemd timer),
# `ordla` (the console) and `garvel` (the watchdog). A build makes the packages its
# configuration holds: with -DINVENTORY_QT=OFF the agent's, which therefore cannot
# depend on Qt; with Qt the console's and the watchdog's. ./run.sh package makes both.

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(INVENTORY_PACKAGE_DIR "${CMAKE_BINARY_DIR}/packages" CACHE PATH "Where the package target puts the .deb files")

foreach(program mevrix ordla garvel)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE INVENTORY_VERSION="${PROJECT_VERSION}")
  endif()
endforeach()

# Debian wants manual pages and changelogs compressed without a time stamp.
function(inventory_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}
    COMMAND sh -c "gzip -9n < '${source}' > '${output}'"
    DEPENDS ${source} VERBATIM)
endfunction()

# What every package carries: its manual page, the copyright and the changelog.
function(inventory_package_documents package)
  inventory_gzip(${packaging_dir}/man/${package}.1 ${packaging_out}/${package}.1.gz)
  inventory_gzip(${packaging_dir}/doc/changelog ${packaging_out}/${package}.changelog.gz)
  add_custom_target(${package}_documents ALL DEPENDS ${packaging_out}/${package}.1.gz ${packaging_out}/${package}.changelog.gz)
  install(FILES ${packaging_out}/${package}.1.gz DESTINATION share/man/man1 COMPONENT ${package})
  install(FILES ${packaging_dir}/doc/copyright DESTINATION share/doc/${package} COMPONENT ${package})
  install(FILES ${packaging_out}/${package}.changelog.gz DESTINATION share/doc/${package} RENAME changelog.gz
    COMPONENT ${package})
endfunction()

# A windowed program lives in a folder of its own below /usr/lib, as it finds its data
# files beside itself; /usr/bin holds a link to it.
function(inventory_program_folder program)
  install(TARGETS ${program} RUNTIME DESTINATION lib/${program} COMPONENT ${program})
  file(MAKE_DIRECTORY ${packaging_out}/bin)
  file(CREATE_LINK ../lib/${program}/${program} ${packaging_out}/bin/${program} SYMBOLIC)
  install(FILES ${packaging_out}/bin/${program} DESTINATION bin COMPONENT ${program})
endfunction()

set(components)
# What the packages hold, without the rest of the build: `cmake --build DIR --target
# package_contents` and then cpack in DIR make them (the package target builds all).
add_custom_target(package_contents)

if(TARGET mevrix AND NOT INVENTORY_QT)
  list(APPEND components mevrix)
  install(TARGETS mevrix RUNTIME DESTINATION bin COMPONENT mevrix)
  install(FILES ${packaging_dir}/mevrix/mevrix.service ${packaging_dir}/mevrix/mevrix.timer
    DESTINATION /lib/systemd/system COMPONENT mevrix)
  install(FILES ${packaging_dir}/mevrix/mevrix.ini DESTINATION /etc/mevrix COMPONENT mevrix)
  install(DIRECTORY DESTINATION /var/lib/mevrix COMPONENT mevrix)
  install(DIRECTORY DESTINATION /var/spool/mevrix COMPONENT mevrix)
  install(FILES ${packaging_dir}/mevrix/lintian-overrides DESTINATION share/lintian/overrides RENAME mevrix
    COMPONENT mevrix)
  inventory_package_documents(mevrix)
  add_dependencies(package_contents mevrix mevrix_documents)
endif()

if(TARGET ordla AND INVENTORY_QT)
  list(APPEND components ordla)
  inventory_program_folder(ordla)
  install(FILES ${packaging_dir}/ordla/ordla.desktop DESTINATION share/applications COMPONENT ordla)
  foreach(size 16 32 48 64)
    install(FILES ${CMAKE_BINARY_DIR}/console/ui/common/node_icons/ordla_${size}.png
      DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ordla.png COMPONENT ordla)
  endforeach()
  inventory_package_documents(ordla)
  add_dependencies(package_contents ordla ordla_documents)
endif()

if(TARGET garvel)
  list(APPEND components garvel)
  inventory_program_folder(garvel)
  install(FILES ${PROJECT_SOURCE_DIR}/watchdog/data/Smart DESTINATION lib/garvel/BASE COMPONENT garvel)
  install(FILES ${packaging_dir}/garvel/garvel.desktop DESTINATION share/applications COMPONENT garvel)
  install(FILES ${packaging_dir}/garvel/garvel-check.service ${packaging_dir}/garvel/garvel-check.timer
    DESTINATION lib/systemd/user COMPONENT garvel)
  # The program icon, drawn by a host tool of ours (no part of a program: no sanitizers).
  add_executable(garvel_icon_gen ${packaging_dir}/icons/garvel_icon_gen.cpp)
  target_link_libraries(garvel_icon_gen PRIVATE Qt6::Gui)
  set_target_properties(garvel_icon_gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${packaging_out})
  set(garvel_icons)
  foreach(size 16 32 48 64 128)
    list(APPEND garvel_icons ${packaging_out}/icons/garvel_${size}.png)
    install(FILES ${packaging_out}/icons/garvel_${size}.png
      DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME garvel.png COMPONENT garvel)
  endforeach()
  add_custom_command(OUTPUT ${garvel_icons}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:garvel_icon_gen> ${packaging_out}/icons
    DEPENDS garvel_icon_gen VERBATIM)
  add_custom_target(garvel_icons ALL DEPENDS ${garvel_icons})
  inventory_package_documents(garvel)
  add_dependencies(package_contents garvel garvel_documents garvel_icons)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME office-inventory)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Office inventory project")
set(CPACK_PACKAGE_CONTACT "Office inventory project <inventory@example.org>")
set(CPACK_PACKAGE_DIRECTORY ${INVENTORY_PACKAGE_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Office inventory project <inventory@example.org>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_MEVRIX_PACKAGE_NAME mevrix)
set(CPACK_DEBIAN_MEVRIX_PACKAGE_SECTION admin)
# The maintainer scripts create the service user and enable the timer; libcurl is
# opened at run time for FTP delivery only.
set(CPACK_DEBIAN_MEVRIX_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_MEVRIX_PACKAGE_RECOMMENDS "libcurl4, pci.ids, usb.ids")
set(CPACK_DEBIAN_MEVRIX_PACKAGE_CONTROL_EXTRA
  ${packaging_dir}/mevrix/conffiles ${packaging_dir}/mevrix/postinst ${packaging_dir}/mevrix/prerm
  ${packaging_dir}/mevrix/postrm)
set(CPACK_COMPONENT_MEVRIX_DESCRIPTION "office inventory agent
Collects the computer's hardware and software configuration once a day
(a systemd timer with a random delay) into a configuration file of the
office inventory, compares it with the previous run, records the changes
and signs the file; optionally delivers it by FTP.")

# Qt opens its platform plugins (the desktop's display) at run time: dpkg-shlibdeps
# cannot see them.
set(CPACK_DEBIAN_ORDLA_PACKAGE_NAME ordla)
set(CPACK_DEBIAN_ORDLA_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_ORDLA_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_ORDLA_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_ORDLA_DESCRIPTION "office inventory console
The administrator's archive of the enterprise's computers: the structure
tree, the loading of the agents' configuration files into dBase tables,
configurations, evaluations and change journals, additional data and
reports; batch commands for scripts.")

set(CPACK_DEBIAN_GARVEL_PACKAGE_NAME garvel)
set(CPACK_DEBIAN_GARVEL_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_GARVEL_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_GARVEL_PACKAGE_SECTION admin)
set(CPACK_COMPONENT_GARVEL_DESCRIPTION "office inventory watchdog
Scans folders of the agents' configuration files, checks their signatures
and lists the computers whose configuration changed since the last check;
a user timer runs the check daily without a window.")

include(CPack)
