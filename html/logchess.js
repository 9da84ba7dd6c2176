// Script of the Vexlor HTML log: the links of the count table show only the
// rows of one level in the message table; clicking the same level again
// shows every row.
var shownLevel = null;

function showLevel(tableId, levelClass) {
  var table = document.getElementById(tableId);
  if (!table) {
    return false;
  }
  var showAll = (shownLevel === levelClass);
  shownLevel = showAll ? null : levelClass;
  var rows = table.getElementsByTagName("tr");
  for (var i = 0; i < rows.length; i++) {
    var visible = showAll || rows[i].className === levelClass;
    rows[i].style.display = visible ? "" : "none";
  }
  return false;
}

// Shows every row again.
function showAllLevels(tableId) {
  shownLevel = null;
  var table = document.getElementById(tableId);
  if (!table) {
    return false;
  }
  var rows = table.getElementsByTagName("tr");
  for (var i = 0; i < rows.length; i++) {
    rows[i].style.display = "";
  }
  return false;
}
